#[derive(FromRequest)]
#[from_request(via(Json))]
struct NotAPath<T: 'static>(&'static T);
