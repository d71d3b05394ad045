#[derive(FromRequest)]
pub union U<T: Copy> { a: T, b: f32 }
