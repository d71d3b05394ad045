#[derive(FromRef)]
enum E { A, B }
