use zelk_macros::{FromRequest, FromRequestParts};

struct MyRejection;

#[derive(FromRequest)]
#[from_request(via(Json), foo)]
struct UnknownKey {
    a: u8,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
#[from_request(rejection(MyRejection), via(Extension))]
struct ViaTwice {
    a: u8,
}

#[derive(FromRequestParts)]
#[from_request(state = u8)]
struct StateEquals;

#[derive(FromRequest)]
#[from_request(rejection(MyRejection))]
enum RejectionWithoutVia {
    A,
}

#[derive(FromRequest)]
#[from_request(state(u8))]
enum MissingVia {
    A,
}

#[derive(FromRequestParts)]
#[from_request(via(Json))]
enum Generic<T> {
    A(T),
}

#[derive(FromRequest)]
#[from_request(via(Json))]
enum WithWhere
where
    u8: Copy,
{
    A,
}

#[derive(FromRequest)]
union NotStructOrEnum {
    a: u8,
}

fn main() {}
