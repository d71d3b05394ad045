#[derive(FromRequest)]
struct S<T = @> where @: Copy { a: T }
