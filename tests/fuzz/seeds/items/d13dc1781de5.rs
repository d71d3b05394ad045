#[derive(FromRequest, Debug)]
#[from_request(rejection(MyRejection))]
struct JsonLast {
    seq: Seq,
    #[from_request(via(Json))]
    payload: Payload,
}
