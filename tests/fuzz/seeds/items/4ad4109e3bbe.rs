#[derive(TypedPath)]
Mismatch in number of captures and fields. Path has 0 captures but struct has 1 field
