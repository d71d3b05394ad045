use zelk_macros::{FromRequest, FromRequestParts};

#[derive(FromRequest)]
struct WithWhere
where
    u8: Copy,
{
    a: u8,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
struct TwoParams<A, B>(A, B);

#[derive(FromRequestParts)]
#[from_request(via(Json))]
struct Lifetime<'a>(&'a str);

#[derive(FromRequest)]
#[from_request(via(Json))]
struct Const<const N: usize>([u8; N]);

#[derive(FromRequest)]
#[from_request(via(Json))]
struct Named<T> {
    value: T,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
struct TwoFields<T>(T, u8);

#[derive(FromRequest)]
#[from_request(via(Json))]
struct NotAPath<T: 'static>(&'static T);

#[derive(FromRequest)]
#[from_request(via(Json))]
struct NotTheParam<T>(Vec<T>);

#[derive(FromRequestParts)]
struct NoVia<T>(T);

fn main() {}
