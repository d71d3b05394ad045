#[derive(FromRequest)]
#[from_request(via(Json), rejection@)] struct S(A);
