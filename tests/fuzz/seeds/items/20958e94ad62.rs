#[derive(FromRequest)]
#[a] #[a::b(c, d)] #[x = "v"] #[unsafe(no_mangle)] #[::m[1]] #[doc = r"x"] struct S;
