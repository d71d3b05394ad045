#[derive(FromRequest)]
#[from_request(rejection(MyRejection))]
enum RejectionWithoutVia {
    A,
}
