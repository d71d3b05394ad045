#[derive(TypedPath)]
struct Item<T>(T);
