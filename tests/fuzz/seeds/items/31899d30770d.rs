#[derive(FromRequest)]
11 | union U {
