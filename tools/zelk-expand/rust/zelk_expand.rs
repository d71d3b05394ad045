//! `zelk-expand [OPTIONS] PATH`: prints the code the zelk derives of a crate
//! generate (see `zelk-expand --help`).

mod entry;

fn main() {
    entry::run(false)
}
