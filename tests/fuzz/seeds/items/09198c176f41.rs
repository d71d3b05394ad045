#[derive(FromRequest)]
struct S { #[a] pub a: Vec<Vec<u8>>, b: HashMap<K, Vec<V>>, }
