#[derive(FromRequest)]
pub struct S<'a> { /// doc
 field: &'a str, n: [u8; 0x10], s: r#"q"#, f: 1.5e3 }
