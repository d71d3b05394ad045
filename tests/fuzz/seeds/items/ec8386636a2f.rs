#[derive(FromRequest)]
struct S(<<T as A>::B as C>::D, Box<Error + Send>, &'static (dyn Any + Send));
