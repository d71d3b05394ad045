#[derive(FromRequest)]
#![allow(dead_code)]
fn main() {}
#[derive(Debug)] struct S;
