#[derive(TypedPath)]
#[typed_path = "/a"] struct P {}
