use zelk_macros::{FromRef, TypedPath};

#[derive(FromRef)]
enum StateEnum {
    A,
}

#[derive(FromRef)]
union StateUnion {
    a: u32,
}

#[derive(TypedPath)]
#[typed_path("/users")]
pub(crate) enum PathEnum {
    A,
}

#[derive(TypedPath)]
#[typed_path("/users")]
union PathUnion {
    a: u32,
}

fn main() {}
