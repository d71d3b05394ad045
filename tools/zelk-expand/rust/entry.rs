//! What both binaries are: the C++ program (tools/zelk-expand/entry.cpp),
//! compiled by the build script, given the command line.

use std::ffi::{c_char, c_int, CString, OsString};

extern "C" {
    fn zelk_expand_main(argc: c_int, argv: *const *const c_char, cargo_subcommand: c_int) -> c_int;
}

/// Runs the program on this process's arguments and exits with its status.
pub fn run(cargo_subcommand: bool) -> ! {
    let args: Vec<CString> = std::env::args_os().map(c_string).collect();
    let mut argv: Vec<*const c_char> = args.iter().map(|a| a.as_ptr()).collect();
    argv.push(std::ptr::null());
    let argc = c_int::try_from(args.len()).unwrap_or(c_int::MAX);
    // SAFETY: `argv` holds `argc` NUL-terminated strings, which outlive the
    // call, and a null pointer after them; the program catches everything
    // it could throw.
    let status = unsafe { zelk_expand_main(argc, argv.as_ptr(), c_int::from(cargo_subcommand)) };
    // Exits through the C library, which flushes the C++ streams.
    std::process::exit(status)
}

#[cfg(unix)]
fn c_string(arg: OsString) -> CString {
    use std::os::unix::ffi::OsStringExt;
    // An argument of a Unix process holds no NUL.
    CString::new(arg.into_vec()).unwrap_or_default()
}

#[cfg(not(unix))]
fn c_string(arg: OsString) -> CString {
    CString::new(arg.to_string_lossy().into_owned()).unwrap_or_default()
}
