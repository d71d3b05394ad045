#[derive(FromRef)]
struct S {
    a: [u8; 9 .9.],
    b: [u8; x.0 .1],
}
