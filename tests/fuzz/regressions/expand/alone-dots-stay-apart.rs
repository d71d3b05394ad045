#[derive(FromRef)]
struct S {
    a: [u8; a. .b],
    b: [u8; x: :y],
}
