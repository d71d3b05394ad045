#[derive(FromRequest)]
#![allow(x)] #![doc = "y"] struct S;
