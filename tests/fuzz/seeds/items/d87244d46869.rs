#[derive(FromRequest)]
pub mod m { struct A; fn f() {} }
