#[derive(FromRequest)]
#[from_request(via(Extension), rejection(MyRejection))] struct P;
