#[derive(FromRequest, Debug, PartialEq)]
#[from_request(via(Json))]
struct Wrapped<T>(T);
