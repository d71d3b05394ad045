use zelk_macros::{FromRequest, FromRequestParts};

#[derive(FromRequest)]
struct RejectionOnField {
    #[from_request(rejection(u8))]
    a: u8,
}

#[derive(FromRequestParts)]
struct ViaTwiceOnField {
    a: u8,
    #[from_request(via(Extension))]
    #[from_request(via(Extension))]
    b: u8,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
struct FieldViaUnderContainerVia {
    #[from_request(via(Extension))]
    a: u8,
}

#[derive(FromRequest)]
#[from_request(via(Json))]
enum ViaOnVariant {
    A,
    #[from_request(via(Extension))]
    B,
}

#[derive(FromRequestParts)]
#[from_request(via(Json))]
enum ViaInsideVariant {
    A {
        #[from_request(via(Extension))]
        a: u8,
    },
}

fn main() {}
