#[derive(TypedPath)] #[typed_path(r#"/x{"#)] struct P;
