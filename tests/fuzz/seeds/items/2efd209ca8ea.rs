#[derive(FromRequest)]
#[from_request(via(Json))]
enum WithWhere
where
    u8: Copy,
{
    A,
}
