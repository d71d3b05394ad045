#[derive(FromRequest)]
#[from_request(via(Json), rejection(BadBody<T, T::Rejection>), state(St<T>))]
pub struct Payload<T: Clone + 'static = u8>(pub T);
