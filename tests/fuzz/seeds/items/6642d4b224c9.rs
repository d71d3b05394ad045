#[derive(FromRequest)]
#[from_request(via(Json), rejection(MyRejection))] struct P { a: A, b: B }
