#[derive(FromRequest)]
struct S(pub(crate) &&'a T, Option<Vec<u8>>, #[x] <T as A<B>>::C) where T: A;
