#[derive(FromRef)]
struct S {
    a: [u8; 9 .9.],
    b: [u8; x.0 .1],
    c: [u8; { 99 .= 1; 7 .(x); 0..n; a.0.b; 9. .x; 9. ..x; 1. ..; 1 . ..x }],
}
