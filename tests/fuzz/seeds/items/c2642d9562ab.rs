#[derive(FromRequest, Deserialize, Debug, PartialEq)]
#[from_request(via(Json), rejection(MyRejection))]
#[serde(tag = "kind")]
enum Command {
    Start,
    Stop { code: u8 },
}
