#[derive(FromRequest)]
struct WithWhere
where
    u8: Copy,
{
    a: u8,
}
