#[derive(FromRequest)]
#[from_request(via(Json))]
#[from_request(state(A), state(B))]
#[from_request(state(C))]
struct FirstErrorOnly;
