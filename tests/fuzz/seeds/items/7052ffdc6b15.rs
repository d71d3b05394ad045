#[derive(TypedPath)]
struct GenericWithoutAttribute<'a, const N: usize>(&'a [u8; N]);
