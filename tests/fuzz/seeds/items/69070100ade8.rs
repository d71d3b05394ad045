#[derive(TypedPath)] #[typed_path("/users/:id")] struct UserPath { id: 
