#[derive(FromRequest)]
#[from_request(via(Json))] struct Payload<T>(T);
