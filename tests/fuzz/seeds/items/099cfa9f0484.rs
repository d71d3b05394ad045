#[derive(FromRequest)]
#[derive(X)] pub enum E { A }
