#[derive(TypedPath)]
Mismatch in number of captures and fields. Path has 100000 captures but struct has 0 
