#[derive(FromRequest)]
enum E { A = b'/' as isize, B = '/' as isize, C = b'\'' as isize }
