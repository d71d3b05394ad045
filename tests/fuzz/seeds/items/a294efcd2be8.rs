#[derive(FromRequest)]
#[from_request(via(Json), via(Form))]
struct RepeatedInOneAttribute;
