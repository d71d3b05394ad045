#[derive(FromRequest)]
#[from_request(via(Json))] HOLE struct S(A);
