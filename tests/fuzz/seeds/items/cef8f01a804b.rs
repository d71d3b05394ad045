#[derive(FromRef)]
union StateUnion {
    a: u32,
}
