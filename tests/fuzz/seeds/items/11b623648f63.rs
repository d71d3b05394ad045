#[derive(FromRef)]
#[from_ref(skip)]
pub struct Skipped { pub a: A }
