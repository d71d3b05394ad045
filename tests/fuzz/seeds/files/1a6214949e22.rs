use zelk_macros::TypedPath;

#[derive(TypedPath)]
#[typed_path("/:id")]
struct Generic<T> {
    id: T,
}

// Generics are reported before the missing attribute.
#[derive(TypedPath)]
struct GenericWithoutAttribute<'a, const N: usize>(&'a [u8; N]);

#[derive(TypedPath)]
#[typed_path("/")]
struct WhereClauseOnly
where
    u8: Copy, {}

fn main() {}
