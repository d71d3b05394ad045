#[derive(FromRequest)]
union U {
	a: u8,
}
