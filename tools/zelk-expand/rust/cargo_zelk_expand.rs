//! `cargo zelk-expand [OPTIONS] [PATH]`: zelk-expand on the package cargo
//! would build from the current directory (see `cargo zelk-expand --help`).

mod entry;

fn main() {
    entry::run(true)
}
