#[derive(TypedPath)] #[typed_path("/", rejection)] struct P1;
