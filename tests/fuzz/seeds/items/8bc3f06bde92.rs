#[derive(FromRequest)]
:: core :: compile_error ! { "a" } # [ allow ( x ) ] struct S ; :: core :: 
