#[derive(FromRequest)]
struct A where;
