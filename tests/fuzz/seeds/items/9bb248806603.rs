#[derive(FromRequest)]
#[from_request(via(Json))]
#[from_request(rejection(MyRejection), via(Form))]
struct RepeatedAcrossAttributes;
